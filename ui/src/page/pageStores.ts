import { CreateTabFlows } from '../create/createTabFlows';
import { CreateTabStore } from '../create/createTabStore';
import type { CreateTabStores } from '../create/useCreateTab';
import { SettingsStore } from '../dialogs/settingsStore';
import { ApiKeyStore } from '../frame/apiKeyStore';
import { createManageStores } from '../manage/manageStores';
import { rememberOriginalsFolder } from '../storage/originalsFolders';
import { createApiKeyWriter } from '../storage/storedApiKey';
import { AdditionalExtensionsStore, LastFoldersStore, PublishSettingsStore } from '../storage/settingsStores';
import type { ProgressTargets } from '../tasks/useProgressEvents';
import { PublishOutcomeStore } from '../tasks/publishOutcomeStore';
import { createRunners } from '../tasks/runnerStore';

/**
 * The page's state outside the view, built once for the life of `App`, and the hand-overs
 * between the two tabs, wired here and nowhere else: a publish that starts clears the
 * Selections card, one that fails reloads the gallery list, one that finishes becomes the
 * Manage tab's active gallery; a gallery deleted in the Manage tab drops the interrupted
 * warning that names it. The progress records reach these same stores (`progressTargets`).
 * The key is held once (`apiKey`, from the key the secret store held at start); each key that
 * settles reloads the gallery list and, while Settings is open, fills it from the key's one
 * account request.
 */
export function createPageStores({ storedApiKey }: { storedApiKey: string }) {
  const apiKey = new ApiKeyStore(storedApiKey, createApiKeyWriter());
  const currentKey = apiKey.current;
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
  const settings = new SettingsStore({ currentKey, lastFolders });
  apiKey.onSettled((settled) => {
    manage.list.keySettled(settled.key);
    settings.keySettled(settled);
  });
  // Reached by the `finished` record and by the publish answer alike; the gallery name is the
  // form's at this moment, the folder the one the run started with.
  const publishedGallery = (galleryId: string, url: string) => {
    outcome.setPublishedGallery({ galleryId, url });
    const folder = createTab.snapshot().runFolder;
    if (folder === null) return;
    rememberOriginalsFolder(galleryId, folder);
    manage.publishFinished({ id: galleryId, name: createTab.snapshot().form.name, url, originalsFolder: folder });
  };
  const progressTargets: ProgressTargets = {
    publish: {
      runner: runners.publishRunner,
      interrupted: (warning) => {
        outcome.setInterruptedPublish(warning);
        const folder = createTab.snapshot().runFolder;
        if (folder !== null) rememberOriginalsFolder(warning.galleryId, folder);
      },
      published: publishedGallery,
    },
    export: manage.runs.exportTargets,
    annotation: manage.runs.annotationTargets,
  };
  const create: CreateTabStores = {
    tab: createTab,
    // The hand-overs are looked up at each call, so a test's watch on them sees every one.
    flows: new CreateTabFlows({
      tab: createTab,
      settings: publishSettings,
      lastFolders,
      publishRunner: runners.publishRunner,
      outcome,
      currentKey,
      onPublishStarting: () => manage.publishStarting(),
      onPublishFailed: () => manage.publishFailed(),
      onPublished: (galleryId, url) => publishedGallery(galleryId, url),
    }),
    settings: publishSettings,
    outcome,
    publishRunner: runners.publishRunner,
    apiKey,
  };

  return {
    apiKey,
    settings,
    runners,
    publishSettings,
    lastFolders,
    additionalExtensions,
    outcome,
    create,
    manage,
    progressTargets,
  };
}

export type PageStores = ReturnType<typeof createPageStores>;
