import { useEffect } from 'react';
import { useStore } from '../state/store';
import { savePublishSettings, type PublishSettings } from './publishSettings';
import type { AdditionalExtensionsStore, PublishSettingsStore } from './settingsStores';

/**
 * The settings as the view draws them, written back right after the first draw (so a first
 * start stores its defaults) and after every change.
 */
export function usePublishSettings(store: PublishSettingsStore): PublishSettings {
  const settings = useStore(store);
  useEffect(() => savePublishSettings(settings), [settings]);
  return settings;
}

export function useAdditionalExtensions(store: AdditionalExtensionsStore) {
  return { text: useStore(store), change: store.change };
}
