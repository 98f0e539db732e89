import { readItem, storageKeys, writeItem } from './localStore';

export type OriginalsFolders = Record<string, string>;

/** The map gallery id → originals folder, read afresh at each use. */
export function readOriginalsFolders(): OriginalsFolders {
  const stored = readItem(storageKeys.gallerySourceFolders);
  if (!stored) return {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return {};
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return {};
  // Only text entries are folders; anything else would reach a command as its folder.
  const folders = Object.create(null) as OriginalsFolders;
  for (const [galleryId, folder] of Object.entries(parsed)) {
    if (typeof folder === 'string') folders[galleryId] = folder;
  }
  return folders;
}

/** Sets (or replaces) the originals folder of one gallery; entries are never removed. */
export function rememberOriginalsFolder(galleryId: string, folder: string): void {
  const folders = readOriginalsFolders();
  folders[galleryId] = folder;
  writeItem(storageKeys.gallerySourceFolders, JSON.stringify(folders));
}
