import { publicGalleryUrl } from '../config';
import { translate } from '../i18n';
import type { PublishOutcomeStore } from '../session/publishOutcomeStore';
import type { OpenDialogOptions } from '../shell';
import { chooseFolder, choosePath } from '../shell/choosePath';
import { commands } from '../shell/contract';
import { parentFolder } from '../storage/lastFolders';
import type { LastFoldersStore, PublishSettingsStore } from '../storage/storedValueStores';
import { dropStale } from '../tasks/dropStale';
import { followRun } from '../tasks/followRun';
import type { RunnerStore } from '../tasks/runnerStore';
import type { CreateTabStore } from './createTabStore';
import { publishArguments } from './galleryForm';
import { enabledExtensions, listingKey, toggleFormat } from './photoFormats';
import { canPublish, publishReadiness } from './publishRule';
import { buildWatermarkPreset } from './watermarkPreset';

/** How long "Copied!" shows after a share link is copied. */
export const copiedMarkMs = 1500;

export interface CreateTabLinks {
  tab: CreateTabStore;
  publishSettings: PublishSettingsStore;
  lastFolders: LastFoldersStore;
  publishRunner: RunnerStore;
  /** Where the published gallery and the interrupted-publish warning are kept. */
  outcome: PublishOutcomeStore;
  /** The key at this very moment, already trimmed. */
  currentKey(): string;
  /** A publish starts: the Selections card's working state is cleared. */
  onPublishStarting(): void;
  /** The publish call failed: the gallery list is reloaded. */
  onPublishFailed(): void;
  /** A publish finished: its gallery is shown and becomes the Manage tab's active one. */
  onPublished(galleryId: string, url: string): void;
}

const logoDialog = (defaultPath: string | null): OpenDialogOptions => ({
  multiple: false,
  filters: [{ name: 'Logo PNG', extensions: ['png'] }],
  ...(defaultPath !== null && { defaultPath }),
});

/**
 * The Create tab's flows: the source folder and its listings, the formats and the watermark,
 * the publish and the Copy button's mark. Each reads the stores as they stand when it runs.
 */
export class CreateTabFlows {
  // Bumped by every listing: the outcome of an earlier one is dropped whole.
  private listing = 0;
  // Bumped by every clearing of the mark: a copy that answers after it sets the mark no more.
  private copyGeneration = 0;
  private copiedTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly links: CreateTabLinks) {}

  private list(folder: string, extensions: string[]): void {
    const { tab } = this.links;
    const listing = ++this.listing;
    tab.update({ listingFailure: null, listingPending: true });
    dropStale(commands.listImages({ folder, extensions }), () => this.listing === listing).then(
      (photos) => tab.update({ photos, listingPending: false }),
      (error: unknown) =>
        tab.update({ photos: [], listingFailure: { error }, listingPending: false }),
    );
  }

  private clearCopied(): void {
    this.copyGeneration += 1;
    if (this.copiedTimer !== null) clearTimeout(this.copiedTimer);
    this.copiedTimer = null;
    this.links.tab.update({ copied: false });
  }

  /** A new folder, or a new publish, leaves no result row, mark or warning of the last one. */
  private clearOutcome(): void {
    const { outcome } = this.links;
    outcome.setPublishedGallery(null);
    this.clearCopied();
    outcome.setInterruptedPublish(null);
  }

  readonly pickFolder = async () => {
    const { tab, lastFolders, publishSettings, publishRunner } = this.links;
    const chosen = await chooseFolder(lastFolders.snapshot().source);
    if (chosen === null) return;
    tab.update({ sourceFolder: chosen, listingFailure: null });
    lastFolders.remember('source', chosen);
    if (!publishRunner.isRunning()) {
      publishRunner.reset();
      this.clearOutcome();
    }
    // Even the folder already chosen is listed again: its content may have changed since.
    this.list(chosen, enabledExtensions(publishSettings.snapshot().enabledFormats));
  };

  readonly toggleFormat = (label: string) => {
    const { tab, publishSettings } = this.links;
    const before = publishSettings.snapshot().enabledFormats;
    const formats = toggleFormat(before, label);
    publishSettings.update({ enabledFormats: formats });
    const { sourceFolder } = tab.snapshot();
    if (sourceFolder !== null && listingKey(formats) !== listingKey(before)) {
      this.list(sourceFolder, enabledExtensions(formats));
    }
  };

  readonly pickLogo = async () => {
    const { publishSettings, lastFolders } = this.links;
    const chosen = await choosePath(logoDialog(lastFolders.snapshot().logo));
    if (chosen === null) return;
    publishSettings.update({ logoPath: chosen });
    lastFolders.remember('logo', parentFolder(chosen));
  };

  readonly publish = () => {
    const { tab, publishSettings, publishRunner, currentKey } = this.links;
    const state = tab.snapshot();
    const apiKey = currentKey();
    const current = publishSettings.snapshot();
    const preset = buildWatermarkPreset(current);
    const { sourceFolder } = state;
    const ready = canPublish(publishReadiness(state, current, apiKey, publishRunner.isRunning()));
    if (!ready || preset === null || sourceFolder === null) return;
    publishRunner.start(0);
    this.clearOutcome();
    this.links.onPublishStarting();
    tab.update({ runFolder: sourceFolder });
    const call = commands.publishGallery(
      publishArguments(state.form, {
        publicBaseUrl: publicGalleryUrl,
        sourceFolder,
        extensions: enabledExtensions(current.enabledFormats),
        preset,
        apiKey,
      }),
    );
    call.catch(() => this.links.onPublishFailed());
    // Should the `finished` record never arrive, the answer carries the same two values.
    void followRun(publishRunner, call, (result) => {
      publishRunner.finish(translate('publish.logFinished'));
      this.links.onPublished(result.galleryId, result.url);
    });
  };

  /**
   * Writes the share link to the clipboard. "Copied!" shows for `copiedMarkMs` from the first
   * successful copy; a second copy while it shows does not lengthen it, and a refused write
   * leaves everything as it was.
   */
  readonly copyShareLink = async () => {
    const url = this.links.outcome.snapshot().publishedGallery?.url;
    if (url === undefined) return;
    const asked = this.copyGeneration;
    try {
      await navigator.clipboard.writeText(url);
    } catch {
      return;
    }
    if (asked !== this.copyGeneration || this.copiedTimer !== null) return;
    this.links.tab.update({ copied: true });
    this.copiedTimer = setTimeout(() => {
      this.copiedTimer = null;
      this.links.tab.update({ copied: false });
    }, copiedMarkMs);
  };
}
