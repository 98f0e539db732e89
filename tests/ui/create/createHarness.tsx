// The Create tab over the page as App builds it.
import { act, fireEvent, screen } from '@testing-library/react';
import { CreateTab } from '../../../ui/src/create/CreateTab';
import type { PageStores } from '../../../ui/src/page/pageStores';
import { usePage } from '../../../ui/src/page/usePage';
import { progressEvents } from '../../../ui/src/shell/contract';
import { renderPagePart, settle, type PagePartProps } from '../support/page';
import type { ShellStub } from '../support/shellStub';

export { settle };

function CreatePart({ stores }: PagePartProps) {
  return <CreateTab cards={usePage(stores).create.cards} />;
}

export async function renderCreateTab(apiKey = 'key-1') {
  let stores: PageStores | undefined;
  const view = renderPagePart(apiKey, CreatePart, (built) => {
    stores = built;
  });
  await settle();
  return { ...view, stores: stores! };
}

/** Answers the next folder or file dialog with `path` (null: cancelled) and clicks `button`. */
export async function chooseInDialog(shell: ShellStub, button: string, path: string | null) {
  shell.on('plugin:dialog|open', () => path);
  fireEvent.click(screen.getByRole('button', { name: button }));
  await settle();
}

export const chooseFolder = (shell: ShellStub, path: string | null) =>
  chooseInDialog(shell, 'Choose source folder', path);

export function photos(count: number, folder = '/photos') {
  return Array.from({ length: count }, (_, i) => ({
    path: `${folder}/p${i + 1}.jpg`,
    fileName: `p${i + 1}.jpg`,
  }));
}

export async function emitPublish(shell: ShellStub, ...records: object[]) {
  for (const record of records) act(() => shell.emit(progressEvents.publish, record));
  await settle();
}

export const publishButton = () =>
  screen.getByRole<HTMLButtonElement>('button', { name: /Publish gallery|Publishing…/ });

export function typeName(name: string) {
  fireEvent.change(screen.getByLabelText('Gallery name'), { target: { value: name } });
}

export function logLines(container: HTMLElement) {
  return [...container.querySelectorAll('.log > *')].map((line) => line.textContent);
}
