import { afterEach, beforeEach, expect, test } from 'vitest';
import { createPageStores } from '../../../ui/src/page/pageStores';
import { gallery } from '../manage/fixtures';
import { installShellStub, type ShellStub } from '../support/shellStub';

let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  shell = installShellStub();
  shell.on('delete_gallery', () => null);
  shell.on('list_galleries', () => []);
});
afterEach(() => shell.uninstall());

const warning = (galleryId: string) => ({ galleryId, name: 'Porto', uploaded: 1, total: 3, url: 'https://pub.example/g/t' });

async function deleteGallery(stores: ReturnType<typeof createPageStores>, galleryId: string) {
  stores.manage.list.askDelete(gallery(galleryId));
  await stores.manage.list.confirmDelete();
}

test('a gallery deleted in the Manage tab takes the interrupted warning that names it, and no other', async () => {
  const stores = createPageStores({ currentKey: () => 'key-1' });
  stores.outcome.setInterruptedPublish(warning('g1'));
  await deleteGallery(stores, 'g2');
  expect(stores.outcome.snapshot().interruptedPublish).toEqual(warning('g1'));
  await deleteGallery(stores, 'g1');
  expect(stores.outcome.snapshot().interruptedPublish).toBeNull();
});
