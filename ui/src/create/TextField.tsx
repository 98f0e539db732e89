export interface TextFieldProps {
  label: string;
  /** The input's kind: a free text, a date or a number typed as text. */
  type?: 'text' | 'date' | 'number';
  value: string;
  placeholder?: string;
  min?: number;
  onChange: (value: string) => void;
}

/** One text setting of the gallery form as a labelled input, its text handed on as typed. */
export function TextField({
  label,
  type = 'text',
  value,
  placeholder,
  min,
  onChange,
}: TextFieldProps) {
  return (
    <label className="field">
      {label}
      <input
        type={type}
        className="text-input"
        min={min}
        value={value}
        placeholder={placeholder}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}
