import { createManageStores } from '../manage/manageStores';
import { CreateTabStore } from '../create/createTabStore';
import { AdditionalExtensionsStore, LastFoldersStore, PublishSettingsStore } from '../storage/useStoredSettings';
import { PublishOutcomeStore } from '../tasks/usePublishOutcome';
import { createRunners } from '../tasks/useRunners';

/**
 * The page's state outside the view, built once for the life of `App`, and the hand-overs
 * between the two tabs, wired here and nowhere else: a publish that starts clears the
 * Selections card, one that fails reloads the gallery list, one that finishes becomes the
 * Manage tab's active gallery; a gallery deleted in the Manage tab drops the interrupted
 * warning that names it.
 */
export function createPageStores({ currentKey }: { currentKey(): string }) {
  const runners = createRunners();
  const publishSettings = new PublishSettingsStore();
  const lastFolders = new LastFoldersStore();
  const additionalExtensions = new AdditionalExtensionsStore();
  const outcome = new PublishOutcomeStore();
  const createTab = new CreateTabStore();
  const manage = createManageStores({
    currentKey,
    exportRunner: runners.exportRunner,
    annotationRunner: runners.annotationRunner,
    selectionLog: runners.selectionLog,
    lastFolders,
    additionalExtensions,
    onGalleryDeleted: (galleryId) => outcome.forgetInterrupted(galleryId),
  });
  const publishHandOver = {
    publishStarting: manage.publishStarting,
    publishFailed: manage.publishFailed,
    published: manage.publishFinished,
  };
  return { runners, publishSettings, lastFolders, additionalExtensions, outcome, createTab, manage, publishHandOver };
}

export type PageStores = ReturnType<typeof createPageStores>;
