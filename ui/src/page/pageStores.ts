import { CreateTabFlows } from '../create/createTabFlows';
import { CreateTabStore } from '../create/createTabStore';
import type { CreateTabStores } from '../create/useCreateTab';
import { SettingsDialogStore } from '../dialogs/settingsDialogStore';
import { translate } from '../i18n';
import { createManageStores } from '../manage/manageStores';
import { ApiKeyStore } from '../session/apiKeyStore';
import { PublishOutcomeStore } from '../session/publishOutcomeStore';
import { rememberOriginalsFolder } from '../storage/originalsFolders';
import { createApiKeyWriter } from '../storage/storedApiKey';
import {
  AdditionalExtensionsStore,
  LastFoldersStore,
  PublishSettingsStore,
} from '../storage/storedValueStores';
import { listenToProgress, type ProgressTargets } from '../tasks/progressEvents';
import { createRunners } from '../tasks/runnerStore';

/**
 * The page's state outside the view, built once for the life of `App`, and the hand-overs
 * between the two tabs, wired here and nowhere else: a publish that starts clears the
 * Selections card, one that fails reloads the gallery list, one that finishes becomes the
 * Manage tab's active gallery; a gallery deleted in the Manage tab drops the interrupted
 * warning that names it. The progress records reach these same stores. The key is held once
 * (`apiKey`, from the key the secret store held at start); each key that settles reloads the
 * gallery list and, while the Settings dialog is open, fills it from the key's one account
 * request. Nothing reaches outside the page until `start`.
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
  const settingsDialog = new SettingsDialogStore({ currentKey, lastFolders });
  apiKey.onSettled((settled) => {
    manage.list.keySettled(settled.key);
    settingsDialog.keySettled(settled);
  });
  // Reached by the `finished` record and by the publish answer alike; the gallery name is the
  // form's at this moment, the folder the one the run started with.
  const publishedGallery = (galleryId: string, url: string) => {
    outcome.setPublishedGallery({ galleryId, url });
    const folder = createTab.snapshot().runFolder;
    if (folder === null) return;
    rememberOriginalsFolder(galleryId, folder);
    manage.publishFinished({
      id: galleryId,
      name: createTab.snapshot().form.name,
      url,
      originalsFolder: folder,
    });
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
    flows: new CreateTabFlows({
      tab: createTab,
      publishSettings,
      lastFolders,
      publishRunner: runners.publishRunner,
      outcome,
      currentKey,
      onPublishStarting: manage.publishStarting,
      onPublishFailed: manage.publishFailed,
      onPublished: publishedGallery,
    }),
    publishSettings,
    outcome,
    publishRunner: runners.publishRunner,
    apiKey,
  };

  /**
   * The page's one start, right after its first draw: the publish settings written back once,
   * the three progress subscriptions, the gallery list loaded when a key is stored, and the
   * wait after which the stored key settles. The function returned releases the subscriptions
   * and ends the wait, as the view goes; a later start makes them again.
   */
  const start = (): (() => void) => {
    publishSettings.save();
    const stopListening = listenToProgress(progressTargets, translate);
    manage.list.start();
    const stopSettling = apiKey.start();
    return () => {
      stopListening();
      stopSettling();
    };
  };

  return {
    start,
    apiKey,
    settingsDialog,
    runners,
    publishSettings,
    lastFolders,
    additionalExtensions,
    outcome,
    create,
    manage,
  };
}

export type PageStores = ReturnType<typeof createPageStores>;
