import { useEffect, type ReactNode } from 'react';

interface ModalProps {
  /** Classes of the box besides `modal` (`settings-modal`, `about-modal`, …). */
  className?: string;
  /** A click on the dimmed layer outside the box: close, or cancel. */
  onDismiss(): void;
  /** The close cross's accessible label; without one the dialog has no cross. */
  closeLabel?: string;
  /** Whether Escape, anywhere in the window while the dialog is open, dismisses it. */
  closeOnEscape?: boolean;
  children: ReactNode;
}

/**
 * A dialog as every dialog of the page is drawn: a layer over the whole window holding one box.
 * It takes no focus and carries no dialog role: the focus stays where it was.
 */
export function Modal({
  className,
  onDismiss,
  closeLabel,
  closeOnEscape = false,
  children,
}: ModalProps) {
  useEffect(() => {
    if (!closeOnEscape) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onDismiss();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [closeOnEscape, onDismiss]);

  return (
    <div className="modal-overlay" onClick={onDismiss}>
      <div
        className={className ? `modal ${className}` : 'modal'}
        onClick={(event) => event.stopPropagation()}
      >
        {closeLabel !== undefined && (
          <button type="button" className="modal-close" aria-label={closeLabel} onClick={onDismiss}>
            ×
          </button>
        )}
        {children}
      </div>
    </div>
  );
}
