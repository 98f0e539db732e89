import { Modal } from '../frame/Modal';
import { breakableValues } from '../frame/breakableName';

interface ConfirmDialogProps {
  title: string;
  text: string;
  cancelLabel: string;
  actionLabel: string;
  onCancel(): void;
  onConfirm(): void;
}

/** A confirmation before a change on the service: Cancel, Escape or the dimmed layer do nothing. */
export function ConfirmDialog({
  title,
  text,
  cancelLabel,
  actionLabel,
  onCancel,
  onConfirm,
}: ConfirmDialogProps) {
  return (
    <Modal onDismiss={onCancel} closeOnEscape>
      <h2>{title}</h2>
      <p>{breakableValues(text)}</p>
      <div className="modal-actions">
        <button type="button" onClick={onCancel}>
          {cancelLabel}
        </button>
        <button type="button" className="danger" onClick={onConfirm}>
          {actionLabel}
        </button>
      </div>
    </Modal>
  );
}
