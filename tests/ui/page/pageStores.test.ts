import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { settleDelayMs } from '../../../ui/src/session/apiKeyStore';
import { createPageStores } from '../../../ui/src/page/pageStores';
import { progressEvents } from '../../../ui/src/shell/contract';
import { gallery } from '../manage/fixtures';
import { installShellStub, type ShellStub } from '../support/shellStub';

let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  shell = installShellStub();
  shell.on('delete_gallery', () => null);
  shell.on('list_galleries', () => []);
});
afterEach(() => {
  shell.uninstall();
  vi.useRealTimers();
});

const warning = (galleryId: string) => ({
  galleryId,
  name: 'Porto',
  uploaded: 1,
  total: 3,
  url: 'https://pub.example/g/t',
});

async function deleteGallery(stores: ReturnType<typeof createPageStores>, galleryId: string) {
  stores.manage.list.askDelete(gallery(galleryId));
  await stores.manage.list.confirmDelete();
}

test('a gallery deleted in the Manage tab takes the interrupted warning that names it, and no other', async () => {
  const stores = createPageStores({ storedApiKey: 'key-1' });
  stores.outcome.setInterruptedPublish(warning('g1'));
  await deleteGallery(stores, 'g2');
  expect(stores.outcome.snapshot().interruptedPublish).toEqual(warning('g1'));
  await deleteGallery(stores, 'g1');
  expect(stores.outcome.snapshot().interruptedPublish).toBeNull();
});

test('with Settings open, one change of the key asks the service for the account once, for the list, the notice and the dialog', async () => {
  vi.useFakeTimers();
  const account = vi.fn((args: Record<string, unknown>) =>
    args.apiKey === 'key-2'
      ? {
          email: 'b@studio.example',
          notificationEmail: 'b@studio.example',
          language: 'es',
          totalPhotoLimit: 10,
          totalPhotosUsed: 3,
        }
      : {
          email: 'a@studio.example',
          notificationEmail: 'a@studio.example',
          language: 'fr',
          totalPhotoLimit: null,
          totalPhotosUsed: 0,
        },
  );
  shell.on('get_account_settings', account);
  shell.on('store_api_key', () => null);
  shell.on('list_languages', () => []);
  const stores = createPageStores({ storedApiKey: 'key-1' });
  stores.settingsDialog.show();
  await vi.advanceTimersByTimeAsync(0);
  account.mockClear();

  stores.apiKey.change('key-2');
  await vi.advanceTimersByTimeAsync(settleDelayMs);

  expect(account.mock.calls.map(([args]) => args.apiKey)).toEqual(['key-2']);
  expect(shell.callsOf('list_galleries').map((c) => c.args.apiKey)).toEqual(['key-2']);
  expect(stores.settingsDialog.snapshot()).toMatchObject({
    notificationEmail: 'b@studio.example',
    language: 'es',
    photosUsed: 3,
  });
  expect(stores.apiKey.snapshot().refused).toBe(false);
});

test('nothing reaches outside the page before start; a release ends what it began, and a later start begins it again', async () => {
  vi.useFakeTimers();
  shell.on('get_account_settings', () => ({}));
  const stores = createPageStores({ storedApiKey: 'key-1' });
  await vi.advanceTimersByTimeAsync(settleDelayMs);
  expect(shell.calls).toEqual([]);
  expect(localStorage.getItem('varaza:publish-settings')).toBeNull();

  const release = stores.start();
  await vi.advanceTimersByTimeAsync(0);
  expect(localStorage.getItem('varaza:publish-settings')).not.toBeNull();
  expect(shell.calls.map((call) => call.cmd)).toEqual([
    'plugin:event|listen',
    'plugin:event|listen',
    'plugin:event|listen',
    'list_galleries',
  ]);
  expect(shell.listening).toEqual([
    progressEvents.publish,
    progressEvents.export,
    progressEvents.annotation,
  ]);

  release();
  await vi.advanceTimersByTimeAsync(settleDelayMs);
  expect(shell.listening).toEqual([]);
  expect(shell.callsOf('get_account_settings')).toEqual([]);

  stores.start();
  await vi.advanceTimersByTimeAsync(settleDelayMs);
  expect(shell.listening).toHaveLength(3);
  expect(shell.callsOf('get_account_settings').map((call) => call.args.apiKey)).toEqual(['key-1']);
  expect(shell.callsOf('list_galleries')).toHaveLength(1);
});
