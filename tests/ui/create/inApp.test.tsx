import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { App } from '../../../ui/src/App';
import { installShellStub, type ShellStub } from '../support/shellStub';
import {
  chooseFolder,
  emitPublish,
  logLines,
  photos,
  publishButton,
  settle,
  typeName,
} from './createHarness';
import { isolated } from '../support/isolated';

let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  shell = installShellStub();
  shell.on('get_account_settings', () => ({}));
  shell.on('list_galleries', () => []);
  shell.on('plugin:app|version', () => '1.3.0');
  shell.on('list_images', () => photos(2));
  shell.on('publish_gallery', () => new Promise(() => {}));
});
afterEach(() => shell.uninstall());

test('a publish in the page: the Create tab stays in front, and its progress survives a visit to Manage', async () => {
  const { container } = render(<App storedApiKey="key" />);
  await settle();
  const cards = () => [...container.querySelectorAll('.card h2')].map((h) => h.textContent);
  expect(cards()).toEqual(['Photos', 'Watermark', 'Output size', 'Information', 'Gallery options']);
  await chooseFolder(shell, '/photos');
  typeName('G');
  fireEvent.click(publishButton());
  await settle();
  await emitPublish(
    shell,
    { status: 'started', total: 2 },
    { status: 'photoUploaded', fileName: 'p1.jpg', index: 1, total: 2 },
  );
  const [create, manage] = screen.getAllByRole('tab');
  fireEvent.click(manage!);
  expect(container.querySelector('.progress')).toBeNull();
  await emitPublish(shell, { status: 'photoUploaded', fileName: 'p2.jpg', index: 2, total: 2 });
  fireEvent.click(create!);
  expect(container.querySelector('.progress')?.textContent).toBe('2/2');
  await emitPublish(shell, { status: 'finished', galleryId: 'g', url: 'https://view.test/g/t' });
  expect(logLines(container)).toEqual([
    `✓ ${isolated('p1.jpg')}`,
    `✓ ${isolated('p2.jpg')}`,
    'Gallery published!',
  ]);
  expect(screen.getAllByRole('tab').map((t) => t.getAttribute('aria-selected'))).toEqual([
    'true',
    'false',
  ]);
  expect(container.querySelector('.gallery-result .path')?.textContent).toBe(
    'Gallery link: https://view.test/g/t',
  );
});

test('the hand-over: the Manage tab opens the new gallery with the folder its publish started with', async () => {
  shell.on('fetch_selections', () => []);
  shell.on('fetch_annotated_photos', () => []);
  const { container } = render(<App storedApiKey="key" />);
  await settle();
  await chooseFolder(shell, '/photos');
  typeName('Alice & Bob');
  fireEvent.click(publishButton());
  await settle();
  await emitPublish(
    shell,
    { status: 'started', total: 2 },
    { status: 'photoUploaded', fileName: 'p1.jpg', index: 1, total: 2 },
  );
  await chooseFolder(shell, '/elsewhere');
  const galleryLoads = shell.callsOf('list_galleries').length;
  await emitPublish(
    shell,
    { status: 'photoUploaded', fileName: 'p2.jpg', index: 2, total: 2 },
    { status: 'finished', galleryId: 'g-7', url: 'https://view.test/g/t7' },
  );
  expect(new Set(shell.callsOf('fetch_selections').map((c) => c.args.galleryId))).toEqual(
    new Set(['g-7']),
  );
  expect(shell.callsOf('list_galleries').length).toBeGreaterThan(galleryLoads);
  expect(JSON.parse(localStorage.getItem('varaza:gallery-source-folders')!)).toEqual({
    'g-7': '/photos',
  });
  fireEvent.click(screen.getAllByRole('tab')[1]!);
  const paths = [...container.querySelectorAll('.path')].map((p) => p.textContent);
  expect(paths).toContain('/photos');
  expect(paths).not.toContain('/elsewhere');
});
