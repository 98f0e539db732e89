// Local storage as the page uses it: texts under keys that begin "varaza:". A storage that
// cannot be used reads as empty, and a write that fails is dropped without a word: the value
// stays in effect for the running page.

export const storageKeys = {
  lang: 'varaza:lang',
  lastSourceDir: 'varaza:last-source-dir',
  lastLogoDir: 'varaza:last-logo-dir',
  lastSelectionOutputDir: 'varaza:last-selection-output-dir',
  lastAccountLogoDir: 'varaza:last-account-logo-dir',
  selectionAdditionalExtensions: 'varaza:selection-additional-extensions',
  gallerySourceFolders: 'varaza:gallery-source-folders',
  publishSettings: 'varaza:publish-settings',
} as const;

export type StorageKey = (typeof storageKeys)[keyof typeof storageKeys];

export function readItem(key: StorageKey): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeItem(key: StorageKey, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Full or unavailable: the change still holds until the window closes.
  }
}
