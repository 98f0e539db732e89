import { useCreateTab } from '../create/useCreateTab';
import { useSettingsDialog } from '../dialogs/useSettingsDialog';
import { useManage } from '../manage/useManage';
import { useStore } from '../state/store';
import { useAdditionalExtensions } from '../storage/useAdditionalExtensions';
import { useRunners } from '../tasks/useRunners';
import type { PageStores } from './pageStores';

/**
 * The two tabs as the view draws them, from the page's stores: the Manage tab with its runners
 * and log, and the Create tab.
 */
export function usePage(stores: PageStores) {
  const { key } = useStore(stores.apiKey);
  const additionalExtensions = useAdditionalExtensions(stores.additionalExtensions);
  const runners = useRunners(stores.runners);
  const manage = useManage(stores.manage, { apiKey: key, ...runners, additionalExtensions });
  const create = useCreateTab(stores.create);
  return { manage, create };
}

/** The Settings dialog, opened by the menu and the key notices through `stores.settingsDialog.show`. */
export function usePageSettingsDialog(stores: PageStores) {
  return useSettingsDialog(stores.settingsDialog, stores.apiKey);
}
