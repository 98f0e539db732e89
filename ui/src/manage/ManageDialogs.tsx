import { translate } from '../i18n';
import { ConfirmDialog } from './ConfirmDialog';
import { ConflictPrompt } from './ConflictPrompt';
import type { Manage } from './useManage';

/** The Manage tab's dialogs, in document order: delete, unlock, then the conflict prompt. */
export function ManageDialogs({ manage }: { manage: Manage }) {
  const { list, selections, prompt } = manage;
  return (
    <>
      {list.awaitingDelete && (
        <ConfirmDialog
          title={translate('galleries.confirmDeleteTitle')}
          text={translate('galleries.confirmDelete', { name: list.awaitingDelete.name })}
          cancelLabel={translate('galleries.cancelDelete')}
          actionLabel={translate('galleries.delete')}
          onCancel={list.cancelDelete}
          onConfirm={() => void list.confirmDelete()}
        />
      )}
      {selections.unlockAwaiting && (
        <ConfirmDialog
          title={translate('galleries.confirmUnlockTitle')}
          text={translate('galleries.confirmUnlock', { name: selections.unlockAwaiting.name })}
          cancelLabel={translate('galleries.cancelUnlock')}
          actionLabel={translate('galleries.unlock')}
          onCancel={selections.cancelUnlock}
          onConfirm={() => void selections.confirmUnlock()}
        />
      )}
      {prompt && <ConflictPrompt prompt={prompt} onAnswer={manage.answerConflict} />}
    </>
  );
}
