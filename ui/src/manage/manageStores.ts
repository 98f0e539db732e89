import type { AdditionalExtensionsStore, LastFoldersStore } from '../storage/storedValueStores';
import type { RunnerStores } from '../tasks/runnerStore';
import { ConflictQueue } from './conflictQueue';
import { GalleryListStore } from './galleryListStore';
import { SelectionRuns } from './selectionRuns';
import { SelectionsCardStore } from './selectionsCardStore';
import { UnlockStore } from './unlockStore';

export interface ManageLinks extends Omit<RunnerStores, 'publishRunner'> {
  currentKey(): string;
  lastFolders: LastFoldersStore;
  additionalExtensions: AdditionalExtensionsStore;
  /** A gallery was deleted on the service (the interrupted-publish warning may name it). */
  onGalleryDeleted(galleryId: string): void;
}

/**
 * The Manage tab's stores: the gallery list, the Selections card with its runs and unlock, and
 * the one conflict prompt. The list and the card meet here: a list accepted refreshes the
 * card's lists, a deletion may empty the card, and the card's flows reload the list.
 */
export function createManageStores(links: ManageLinks) {
  const { currentKey, exportRunner, annotationRunner, selectionLog } = links;
  const conflicts = new ConflictQueue();
  const list: GalleryListStore = new GalleryListStore({
    currentKey,
    onListAccepted: () => card.listAccepted(),
    onDeleted: (galleryId) => {
      links.onGalleryDeleted(galleryId);
      card.deactivate(galleryId);
    },
  });
  const { loadGalleries } = list;
  const card = new SelectionsCardStore({
    currentKey,
    loadGalleries,
    exportRunner,
    annotationRunner,
    selectionLog,
    conflicts,
    lastFolders: links.lastFolders,
  });
  const runs = new SelectionRuns({
    currentKey,
    card,
    exportRunner,
    annotationRunner,
    selectionLog,
    conflicts,
    additionalExtensions: links.additionalExtensions,
  });
  const unlock = new UnlockStore({ currentKey, loadGalleries });
  return {
    list,
    card,
    runs,
    unlock,
    conflicts,
    /** A publish starts: the card's working state is cleared, its gallery stays. */
    publishStarting: card.reset,
    publishFinished: card.publishFinished,
    publishFailed: () => void loadGalleries(),
  };
}

export type ManageStores = ReturnType<typeof createManageStores>;
