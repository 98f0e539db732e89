import { readItem, storageKeys, writeItem } from './localStore';

/** The folders at which the four dialogs open, chosen last. */
export const lastFolderKeys = {
  source: storageKeys.lastSourceDir,
  logo: storageKeys.lastLogoDir,
  selectionOutput: storageKeys.lastSelectionOutputDir,
  accountLogo: storageKeys.lastAccountLogoDir,
} as const;

export type LastFolder = keyof typeof lastFolderKeys;

export type LastFolders = Readonly<Record<LastFolder, string | null>>;

export function readLastFolders(): LastFolders {
  return {
    source: readItem(lastFolderKeys.source),
    logo: readItem(lastFolderKeys.logo),
    selectionOutput: readItem(lastFolderKeys.selectionOutput),
    accountLogo: readItem(lastFolderKeys.accountLogo),
  };
}

export function writeLastFolder(which: LastFolder, folder: string): void {
  writeItem(lastFolderKeys[which], folder);
}

/**
 * The folder part of a file path: the text before its last "/" or "\". A path without one,
 * or whose only one is its first character ("/studio.png"), is its own folder part.
 */
export function parentFolder(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut > 0 ? path.slice(0, cut) : path;
}
