import { useCallback } from 'react';
import { useCreateTab } from '../create/useCreateTab';
import { useSettingsDialog } from '../dialogs/useSettingsDialog';
import { translate } from '../i18n';
import { useManage } from '../manage/useManage';
import { useStore } from '../state/store';
import type { ApiKey } from '../storage/useApiKey';
import { useAdditionalExtensions, usePublishSettings } from '../storage/useStoredSettings';
import { useProgressEvents } from '../tasks/useProgressEvents';
import { useRunners } from '../tasks/useRunners';
import type { PageStores } from './pageStores';

/**
 * The two tabs as the view draws them, from the page's stores: the runners and the log, the
 * Manage tab, the Create tab with its hand-overs, and the three progress subscriptions.
 */
export function usePage(stores: PageStores, apiKey: ApiKey) {
  const publishSettings = usePublishSettings(stores.publishSettings);
  const additionalExtensions = useAdditionalExtensions(stores.additionalExtensions);
  const runners = useRunners(stores.runners);
  const outcome = useStore(stores.outcome);
  const { exportRunner, annotationRunner } = runners;

  const manage = useManage(stores.manage, { apiKey: apiKey.key, exportRunner, annotationRunner });

  const create = useCreateTab({
    apiKey: apiKey.key,
    publishRunner: runners.publishRunner,
    outcome,
    outcomeStore: stores.outcome,
    settings: publishSettings,
    stores: { tab: stores.createTab, settings: stores.publishSettings, lastFolders: stores.lastFolders },
    onPublishStarting: stores.manage.publishStarting,
    onPublishFailed: stores.manage.publishFailed,
    onPublished: stores.publishedGallery,
  });

  useProgressEvents(stores.progressTargets, translate);

  return { ...runners, additionalExtensions, manage, create };
}

interface SettingsFrame {
  settingsOpen: boolean;
  closeSettings(): void;
}

/** The Settings dialog, opened and closed by the frame, its logo dialog at the last folder. */
export function usePageSettings(stores: PageStores, frame: SettingsFrame, apiKey: ApiKey) {
  const { accountLogo } = useStore(stores.lastFolders);
  const { remember } = stores.lastFolders;
  return useSettingsDialog({
    open: frame.settingsOpen,
    onClose: frame.closeSettings,
    apiKey,
    logoFolder: accountLogo,
    rememberLogoFolder: useCallback((folder: string) => remember('accountLogo', folder), [remember]),
  });
}
