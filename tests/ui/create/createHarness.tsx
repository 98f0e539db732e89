import { act, fireEvent, render, screen } from '@testing-library/react';
import { vi } from 'vitest';
import { CreateTab } from '../../../ui/src/create/CreateTab';
import { useCreateTab } from '../../../ui/src/create/useCreateTab';
import { translate } from '../../../ui/src/i18n';
import { useLastFolders, usePublishSettings } from '../../../ui/src/storage/useStoredSettings';
import { progressEvents, type RoutedRunner } from '../../../ui/src/tasks/progressRouter';
import { useProgressEvents } from '../../../ui/src/tasks/useProgressEvents';
import { usePublishOutcome } from '../../../ui/src/tasks/usePublishOutcome';
import { useTaskRunner } from '../../../ui/src/tasks/useTaskRunner';
import type { ShellStub } from '../support/shellStub';

const idleTarget: RoutedRunner = { start() {}, setProgress() {}, appendLog() {}, finish() {} };

export function createEvents() {
  return { starting: vi.fn(), failed: vi.fn(), published: vi.fn() };
}

/** The Create tab wired as the root view wires it: its runner, stored settings and events. */
function CreatePage({ apiKey, events }: { apiKey: string; events: ReturnType<typeof createEvents> }) {
  const publishRunner = useTaskRunner();
  const outcome = usePublishOutcome();
  const { settings, update } = usePublishSettings();
  const lastFolders = useLastFolders();
  const create = useCreateTab({
    apiKey,
    publishRunner,
    outcome,
    settings,
    updateSettings: update,
    lastFolders: lastFolders.folders,
    rememberLastFolder: lastFolders.remember,
    onPublishStarting: events.starting,
    onPublishFailed: events.failed,
    onPublished: events.published,
  });
  useProgressEvents(
    {
      publish: create.publishTargets,
      export: { runner: idleTarget, log: () => {} },
      annotation: { runner: idleTarget, log: () => {} },
    },
    translate,
  );
  return <CreateTab cards={create.cards} />;
}

export const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

export async function renderCreateTab(apiKey = 'key-1') {
  const events = createEvents();
  const view = render(<CreatePage apiKey={apiKey} events={events} />);
  await settle();
  return { ...view, events };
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
  return Array.from({ length: count }, (_, i) => ({ path: `${folder}/p${i + 1}.jpg`, fileName: `p${i + 1}.jpg` }));
}

export async function emitPublish(shell: ShellStub, ...records: object[]) {
  for (const record of records) act(() => shell.emit(progressEvents.publish, record));
  await settle();
}

export const publishButton = () => screen.getByRole('button', { name: /Publish gallery|Publishing…/ }) as HTMLButtonElement;

export function typeName(name: string) {
  fireEvent.change(screen.getByLabelText('Gallery name'), { target: { value: name } });
}

export function logLines(container: HTMLElement) {
  return [...container.querySelectorAll('.log > *')].map((line) => line.textContent);
}
