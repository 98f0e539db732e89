import type { SettingRange } from '../storage/publishSettings';

export interface SliderProps {
  label: string;
  range: SettingRange;
  value: number;
  /** A disabled slider's label is dimmed with it. */
  disabled?: boolean;
  onChange: (value: number) => void;
}

/** One number setting as a labelled range input over the setting's own range. */
export function Slider({ label, range, value, disabled = false, onChange }: SliderProps) {
  return (
    <label className={disabled ? 'disabled' : undefined}>
      {label}
      <input
        type="range"
        min={range.min}
        max={range.max}
        step={range.step}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(Number(event.target.value))}
      />
    </label>
  );
}
