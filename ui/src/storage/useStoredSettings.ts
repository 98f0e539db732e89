import { useCallback, useEffect, useState } from 'react';
import { readLastFolders, writeLastFolder, type LastFolder, type LastFolders } from './lastFolders';
import { readItem, storageKeys, writeItem } from './localStore';
import { loadPublishSettings, savePublishSettings, type PublishSettings } from './publishSettings';

/**
 * The watermark and output settings, loaded once when the view is first built and written
 * back right after the first draw (so a first start stores its defaults) and after every change.
 */
export function usePublishSettings() {
  const [settings, setSettings] = useState<PublishSettings>(loadPublishSettings);
  useEffect(() => savePublishSettings(settings), [settings]);
  const update = useCallback(
    (change: Partial<PublishSettings>) => setSettings((current) => ({ ...current, ...change })),
    [],
  );
  return { settings, update };
}

/** The four dialogs' starting folders, held in memory and storage together. */
export function useLastFolders() {
  const [folders, setFolders] = useState<LastFolders>(readLastFolders);
  const remember = useCallback((which: LastFolder, folder: string) => {
    writeLastFolder(which, folder);
    setFolders((current) => ({ ...current, [which]: folder }));
  }, []);
  return { folders, remember };
}

/** The Selections card's additional-extensions text, stored exactly as typed. */
export function useAdditionalExtensions() {
  const [text, setText] = useState(() => readItem(storageKeys.selectionAdditionalExtensions) ?? '');
  const change = useCallback((value: string) => {
    writeItem(storageKeys.selectionAdditionalExtensions, value);
    setText(value);
  }, []);
  return { text, change };
}
