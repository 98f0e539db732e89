// The Manage tab wired as App wires it: the page's runners and log, the progress events, the
// key, the stored folders and extensions, with the tab's cards and dialogs. The test reaches
// the Manage state through `control` for what other tabs would do (a publish's hand-over).
import { act, render } from '@testing-library/react';
import { translate } from '../../../ui/src/i18n';
import { ManageDialogs } from '../../../ui/src/manage/ManageDialogs';
import { ManageTab } from '../../../ui/src/manage/ManageTab';
import { useManage, type Manage } from '../../../ui/src/manage/useManage';
import { useApiKey } from '../../../ui/src/storage/useApiKey';
import { useAdditionalExtensions, useLastFolders } from '../../../ui/src/storage/useStoredSettings';
import { progressEvents } from '../../../ui/src/tasks/progressRouter';
import { useProgressEvents } from '../../../ui/src/tasks/useProgressEvents';
import { useRunners } from '../../../ui/src/tasks/useRunners';
import type { ShellStub } from '../support/shellStub';

export interface Control {
  manage?: Manage;
  deleted: string[];
}

function ManageHarness({ storedKey, control }: { storedKey: string; control: Control }) {
  const apiKey = useApiKey(storedKey);
  const lastFolders = useLastFolders();
  const additionalExtensions = useAdditionalExtensions();
  const { publishRunner, exportRunner, annotationRunner, selectionLog } = useRunners();
  const manage = useManage({
    apiKey,
    exportRunner,
    annotationRunner,
    selectionLog,
    lastFolders,
    additionalExtensions,
    onGalleryDeleted: (id) => control.deleted.push(id),
  });
  control.manage = manage;
  useProgressEvents(
    {
      publish: { runner: publishRunner, interrupted: () => {}, published: () => {} },
      export: manage.exportTargets,
      annotation: manage.annotationTargets,
    },
    translate,
  );
  return (
    <main>
      <input aria-label="API key" value={apiKey.fieldText} onChange={(event) => apiKey.change(event.target.value)} />
      <ManageTab
        manage={manage}
        apiKey={apiKey.key}
        exportRunner={exportRunner}
        annotationRunner={annotationRunner}
        selectionLog={selectionLog}
        additionalExtensions={additionalExtensions}
      />
      <ManageDialogs manage={manage} />
    </main>
  );
}

export function renderManage(storedKey = 'key-1') {
  const control: Control = { deleted: [] };
  const view = render(<ManageHarness storedKey={storedKey} control={control} />);
  return { ...view, control };
}

/** Lets answers and deliveries that are already due be applied. */
export const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

export function emitExport(shell: ShellStub, record: object) {
  act(() => shell.emit(progressEvents.export, record));
}

export function emitAnnotation(shell: ShellStub, record: object) {
  act(() => shell.emit(progressEvents.annotation, record));
}
