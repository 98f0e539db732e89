import { StateStore } from '../state/store';
import { readLastFolders, writeLastFolder, type LastFolder, type LastFolders } from './lastFolders';
import { readItem, storageKeys, writeItem } from './localStore';
import {
  cutWatermarkText,
  loadPublishSettings,
  savePublishSettings,
  type PublishSettings,
} from './publishSettings';

// The watermark text as the store holds it: within its limit, however it was stored, typed or
// pasted, so that what is shown, stored and published is the same text.
function withTextCut<T extends Partial<PublishSettings>>(settings: T): T {
  return settings.text === undefined
    ? settings
    : { ...settings, text: cutWatermarkText(settings.text) };
}

/**
 * The watermark and output settings, loaded once when the page's stores are built and written
 * back at every change; the watermark text is held within its limit.
 */
export class PublishSettingsStore extends StateStore<PublishSettings> {
  constructor() {
    super(withTextCut(loadPublishSettings()));
  }

  /** Writes the settings as they stand; the page's start does, so a first start stores its defaults. */
  readonly save = () => savePublishSettings(this.snapshot());

  readonly update = (change: Partial<PublishSettings>) => {
    this.patch(withTextCut(change));
    this.save();
  };
}

/** The four dialogs' starting folders, held in memory and storage together. */
export class LastFoldersStore extends StateStore<LastFolders> {
  constructor() {
    super(readLastFolders());
  }

  readonly remember = (which: LastFolder, folder: string) => {
    writeLastFolder(which, folder);
    this.patch({ [which]: folder });
  };
}

/** The Selections card's additional-extensions text, stored exactly as typed. */
export class AdditionalExtensionsStore extends StateStore<string> {
  constructor() {
    super(readItem(storageKeys.selectionAdditionalExtensions) ?? '');
  }

  readonly change = (value: string) => {
    writeItem(storageKeys.selectionAdditionalExtensions, value);
    this.set(value);
  };
}
