import { useCallback } from 'react';
import { Modal } from '../frame/Modal';
import { breakableValues } from '../frame/breakableName';
import { translate } from '../i18n';
import type { ConflictAnswer, PromptState } from './conflictQueue';

interface ConflictPromptProps {
  prompt: PromptState;
  onAnswer(answer: ConflictAnswer): void;
}

/** Asks about one existing file at a time; the dimmed layer counts as Cancel, Escape as nothing. */
export function ConflictPrompt({ prompt, onAnswer }: ConflictPromptProps) {
  const cancel = useCallback(() => onAnswer('cancel'), [onAnswer]);
  return (
    <Modal onDismiss={cancel}>
      <h2>{translate('selections.conflictTitle')}</h2>
      <p>
        {breakableValues(
          translate('selections.conflictBody', { fileName: prompt.fileNames[prompt.index] ?? '' }),
        )}
      </p>
      <p className="hint">
        {translate('selections.conflictProgress', {
          current: prompt.index + 1,
          total: prompt.fileNames.length,
        })}
      </p>
      <div className="modal-actions">
        <button type="button" onClick={cancel}>
          {translate('selections.conflictCancel')}
        </button>
        <button type="button" onClick={() => onAnswer('skip')}>
          {translate('selections.conflictSkip')}
        </button>
        <button type="button" className="danger" onClick={() => onAnswer('overwrite')}>
          {translate('selections.conflictOverwrite')}
        </button>
      </div>
    </Modal>
  );
}
