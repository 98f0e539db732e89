import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { App } from '../../../ui/src/App';
import { installShellStub, type ShellStub } from '../support/shellStub';
import { gallery, photo } from './fixtures';
import { emitExport, settle } from './harness';
import { isolated } from '../support/isolated';

let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  shell = installShellStub();
  shell.on('get_account_settings', () => ({}));
  shell.on('plugin:app|version', () => '1.3.0');
  shell.on('list_galleries', () => [gallery('g1', { name: 'Lisbon', selectedCount: 1 })]);
  shell.on('fetch_selections', () => [photo('IMG_1.jpg')]);
  shell.on('fetch_annotated_photos', () => []);
});
afterEach(() => shell.uninstall());

test('in the page: the list loads at start, a row opens, export records reach the card, switching tabs keeps it', async () => {
  localStorage.setItem('varaza:gallery-source-folders', JSON.stringify({ g1: '/photos/lisbon' }));
  render(<App storedApiKey="key-1" />);
  await settle();
  expect(shell.callsOf('list_galleries')).toHaveLength(1);
  await userEvent.click(screen.getByRole('tab', { name: 'Manage galleries' }));
  await userEvent.click(
    screen.getByRole('button', { name: `View selections: ${isolated('Lisbon')}` }),
  );
  await settle();
  shell.on('plugin:dialog|open', () => '/exports');
  shell.on('precheck_export_conflicts', () => []);
  shell.on('export_selected', () => new Promise(() => {}));
  await userEvent.click(screen.getByRole('button', { name: 'Choose export folder' }));
  await settle();
  await userEvent.click(screen.getByRole('button', { name: 'Export selected originals' }));
  await settle();
  emitExport(shell, { status: 'fileDone', fileName: 'IMG_1.jpg', index: 1, total: 1 });
  await userEvent.click(screen.getByRole('tab', { name: 'Create a gallery' }));
  expect(screen.queryByText(`✓ ${isolated('IMG_1.jpg')}`)).toBeNull();
  await userEvent.click(screen.getByRole('tab', { name: 'Manage galleries' }));
  expect(screen.getByText(`✓ ${isolated('IMG_1.jpg')}`)).toBeTruthy();
  expect(screen.getByText('1/1')).toBeTruthy();
  expect(screen.getByRole('button', { name: 'Exporting…' })).toHaveProperty('disabled', true);
});
