import { StateStore } from '../state/store';
import { readLastFolders, writeLastFolder, type LastFolder, type LastFolders } from './lastFolders';
import { readItem, storageKeys, writeItem } from './localStore';
import { loadPublishSettings, savePublishSettings, type PublishSettings } from './publishSettings';

/**
 * The watermark and output settings, loaded once when the page's stores are built and written
 * back at every change.
 */
export class PublishSettingsStore extends StateStore<PublishSettings> {
  constructor() {
    super(loadPublishSettings());
  }

  /** Writes the settings as they stand; the page's start does, so a first start stores its defaults. */
  readonly save = () => savePublishSettings(this.snapshot());

  readonly update = (change: Partial<PublishSettings>) => {
    this.patch(change);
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
