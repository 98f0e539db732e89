import { commands } from '../shell/contract';
import type { Failure } from '../shell/errors';
import { StateStore } from '../state/store';
import type { GallerySummary } from './types';
import { withId } from './idSet';
import { rowKey } from './virtualRows';

export interface GalleryListState {
  galleryList: readonly GallerySummary[] | undefined;
  loadFailure: Failure | undefined;
  /**
   * Loads in flight by the key they were made with. "Loading…" follows the loads of the key
   * held now, so a load dropped because the key changed never leaves the flag on.
   */
  loadsInFlight: ReadonlyMap<string, number>;
  filterText: string;
  lockedOnly: boolean;
  awaitingDelete: GallerySummary | undefined;
  /** The key of the row whose Delete asked for the confirmation (see rowKey). */
  awaitingDeleteRow: string | undefined;
  /** The keys of the rows whose deletion is in flight: of two rows of one id, only the one asked. */
  deleting: ReadonlySet<string>;
  deleteFailure: Failure | undefined;
}

export interface GalleryListLinks {
  /** The key at this very moment, for judging late answers. */
  currentKey(): string;
  /** A list was accepted: the active gallery's lists are fetched again. */
  onListAccepted(): void;
  /** A deletion succeeded; judged when its answer arrives. */
  onDeleted(galleryId: string): void;
}

function counted(
  loads: ReadonlyMap<string, number>,
  key: string,
  change: number,
): ReadonlyMap<string, number> {
  const next = new Map(loads);
  const count = (next.get(key) ?? 0) + change;
  if (count > 0) next.set(key, count);
  else next.delete(key);
  return next;
}

/** The account's galleries: their one loader, the key as it settles, the filter and deletion. */
export class GalleryListStore extends StateStore<GalleryListState> {
  private settledApiKey: string | undefined;
  private started = false;

  constructor(private readonly links: GalleryListLinks) {
    super({
      galleryList: undefined,
      loadFailure: undefined,
      loadsInFlight: new Map(),
      filterText: '',
      lockedOnly: false,
      awaitingDelete: undefined,
      awaitingDeleteRow: undefined,
      deleting: new Set(),
      deleteFailure: undefined,
    });
  }

  readonly loadGalleries = async (): Promise<void> => {
    const key = this.links.currentKey();
    if (key.trim() === '') return;
    const isCurrent = () => this.links.currentKey() === key;
    this.patch({
      loadsInFlight: counted(this.snapshot().loadsInFlight, key, +1),
      loadFailure: undefined,
    });
    try {
      const list = await commands.listGalleries({ apiKey: key });
      if (!isCurrent()) return;
      this.patch({ galleryList: list });
      this.links.onListAccepted();
    } catch (error) {
      if (isCurrent()) this.patch({ loadFailure: { error } });
    } finally {
      this.patch({ loadsInFlight: counted(this.snapshot().loadsInFlight, key, -1) });
    }
  };

  /** A key stored at start settles at once, once for the page's life. */
  readonly start = () => {
    if (this.started) return;
    this.started = true;
    this.keySettled(this.links.currentKey());
  };

  /** A key that has stood for the settle delay loads the list, unless it is blank or loaded. */
  readonly keySettled = (key: string) => {
    const trimmed = key.trim();
    if (trimmed === '' || trimmed === this.settledApiKey) return;
    this.settledApiKey = trimmed;
    void this.loadGalleries();
  };

  readonly setFilterText = (filterText: string) => this.patch({ filterText });
  readonly setLockedOnly = (lockedOnly: boolean) => this.patch({ lockedOnly });
  /** A row's Delete: `row` is its key; without one, the first row of the gallery's id. */
  readonly askDelete = (gallery: GallerySummary, row = rowKey(gallery.id)) =>
    this.patch({ awaitingDelete: gallery, awaitingDeleteRow: row });
  readonly cancelDelete = () =>
    this.patch({ awaitingDelete: undefined, awaitingDeleteRow: undefined });

  readonly confirmDelete = async () => {
    const { awaitingDelete: gallery, awaitingDeleteRow: row } = this.snapshot();
    if (!gallery || row === undefined) return;
    this.patch({
      awaitingDelete: undefined,
      awaitingDeleteRow: undefined,
      deleting: withId(this.snapshot().deleting, row, true),
      deleteFailure: undefined,
    });
    const stopDeleting = () =>
      this.patch({ deleting: withId(this.snapshot().deleting, row, false) });
    try {
      await commands.deleteGallery({ galleryId: gallery.id, apiKey: this.links.currentKey() });
    } catch (error) {
      this.patch({ deleteFailure: { error } });
      stopDeleting();
      return;
    }
    this.links.onDeleted(gallery.id);
    // The row keeps "Deleting…" until the reloaded list replaces it.
    await this.loadGalleries();
    stopDeleting();
  };
}
