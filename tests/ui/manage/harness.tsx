// The Manage tab with its cards and dialogs over the page as App builds it, and a key field.
// The test reaches the Manage stores through `control` for what other tabs would do (a
// publish's hand-over).
import { act } from '@testing-library/react';
import { vi } from 'vitest';
import { ManageDialogs } from '../../../ui/src/manage/ManageDialogs';
import { ManageTab } from '../../../ui/src/manage/ManageTab';
import type { ManageStores } from '../../../ui/src/manage/manageStores';
import { usePage } from '../../../ui/src/page/usePage';
import { progressEvents } from '../../../ui/src/shell/contract';
import { useStore } from '../../../ui/src/state/store';
import { renderPagePart, settle, type PagePartProps } from '../support/page';
import type { ShellStub } from '../support/shellStub';

export { settle };

export interface Control {
  manage?: ManageStores;
  /** The galleries whose deletion reached the Create tab's interrupted warning. */
  readonly deleted: string[];
}

function ManagePart({ stores }: PagePartProps) {
  const page = usePage(stores);
  const { fieldText } = useStore(stores.apiKey);
  return (
    <main>
      <input
        aria-label="API key"
        value={fieldText}
        onChange={(event) => stores.apiKey.change(event.target.value)}
      />
      <ManageTab manage={page.manage} />
      <ManageDialogs manage={page.manage} />
    </main>
  );
}

export function renderManage(storedKey = 'key-1') {
  let forgotten: { mock: { calls: [string][] } } | undefined;
  const control: Control = {
    get deleted() {
      return (forgotten?.mock.calls ?? []).map(([galleryId]) => galleryId);
    },
  };
  const view = renderPagePart(storedKey, ManagePart, (stores) => {
    control.manage = stores.manage;
    forgotten = vi.spyOn(stores.outcome, 'forgetInterrupted');
  });
  return { ...view, control };
}

export function emitExport(shell: ShellStub, record: object) {
  act(() => shell.emit(progressEvents.export, record));
}

export function emitAnnotation(shell: ShellStub, record: object) {
  act(() => shell.emit(progressEvents.annotation, record));
}
