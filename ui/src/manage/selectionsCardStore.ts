import { publicGalleryUrl } from '../config';
import { openUrl } from '../shell';
import { chooseFolder } from '../shell/choosePath';
import { commands } from '../shell/contract';
import { readOriginalsFolders, rememberOriginalsFolder } from '../storage/originalsFolders';
import type { LastFoldersStore } from '../storage/storedValueStores';
import { dropStale } from '../tasks/dropStale';
import type { RunnerStore, SelectionLogStore } from '../tasks/runnerStore';
import { StateStore } from '../state/store';
import type { ConflictQueue } from './conflictQueue';
import {
  initialSelectionsCard,
  reduceSelectionsCard,
  resetSelectionsCard,
  type CardAction,
  type SelectionsCardState,
} from './selectionsCardState';
import type { ActiveGallery, GallerySummary, SelectedPhoto } from './types';

/** A gallery just published, as the Create tab hands it over. */
export interface PublishedHandOver {
  id: string;
  name: string;
  url: string;
  originalsFolder: string;
}

export interface SelectionsCardLinks {
  currentKey(): string;
  loadGalleries(): Promise<void>;
  exportRunner: RunnerStore;
  annotationRunner: RunnerStore;
  selectionLog: SelectionLogStore;
  conflicts: ConflictQueue;
  /** The export folder dialog opens at the last one; a chosen folder is remembered. */
  lastFolders: LastFoldersStore;
}

const shareLinkOf = (accessToken: string) => `${publicGalleryUrl}/g/${accessToken}`;

/**
 * The Selections card: the active gallery, its two lists and the folders. Answers are judged
 * against the card as it stands at their arrival.
 */
export class SelectionsCardStore extends StateStore<SelectionsCardState> {
  constructor(private readonly links: SelectionsCardLinks) {
    super(initialSelectionsCard);
  }

  readonly dispatch = (action: CardAction) =>
    this.set(reduceSelectionsCard(this.snapshot(), action));

  readonly reset = () => {
    const { exportRunner, annotationRunner, selectionLog, conflicts } = this.links;
    resetSelectionsCard({
      dispatch: this.dispatch,
      exportRunner,
      annotationRunner,
      selectionLog,
      conflicts,
    });
  };

  private loadList(
    command: typeof commands.fetchSelections,
    galleryId: string | undefined,
    asked: CardAction,
    answered: (photos: readonly SelectedPhoto[]) => CardAction,
    failed: (error: unknown) => CardAction,
  ): void {
    if (galleryId === undefined) return;
    this.dispatch(asked);
    const call = command({ galleryId, apiKey: this.links.currentKey() });
    dropStale(call, () => this.snapshot().activeGallery.id === galleryId).then(
      (photos) => this.dispatch(answered(photos)),
      (error: unknown) => this.dispatch(failed(error)),
    );
  }

  private loadBoth(galleryId: string | undefined): void {
    this.loadList(
      commands.fetchSelections,
      galleryId,
      { type: 'selectionsAsked' },
      (photos) => ({ type: 'selectionsAnswered', photos }),
      (error) => ({ type: 'selectionsFailed', error }),
    );
    this.loadList(
      commands.fetchAnnotatedPhotos,
      galleryId,
      { type: 'annotatedAsked' },
      (photos) => ({ type: 'annotatedAnswered', photos }),
      (error) => ({ type: 'annotatedFailed', error }),
    );
  }

  /**
   * A row of the list chosen (again): it becomes the card's gallery, fetched afresh. `row` is the
   * row's key, so that of two rows of one id only the one chosen is marked.
   */
  readonly openGallery = (summary: GallerySummary, row?: string) => {
    this.dispatch({
      type: 'activate',
      gallery: {
        id: summary.id,
        name: summary.name,
        shareLink: shareLinkOf(summary.accessToken),
        originalsFolder: readOriginalsFolders()[summary.id],
        row,
      },
    });
    this.reset();
    this.loadBoth(summary.id);
  };

  /** A finished publish: its gallery becomes active; the list is reloaded as well. */
  readonly publishFinished = (gallery: PublishedHandOver) => {
    const active: ActiveGallery = {
      id: gallery.id,
      name: gallery.name,
      shareLink: gallery.url,
      originalsFolder: gallery.originalsFolder,
    };
    this.dispatch({ type: 'activate', gallery: active });
    this.reset();
    void this.links.loadGalleries();
    this.loadBoth(gallery.id);
  };

  /** The active gallery was deleted: the card empties down to its title. */
  readonly deactivate = (galleryId: string) => {
    if (this.snapshot().activeGallery.id !== galleryId) return;
    this.dispatch({ type: 'activate', gallery: {} });
    this.reset();
  };

  readonly listAccepted = () => this.loadBoth(this.snapshot().activeGallery.id);

  readonly chooseOriginalsFolder = async () => {
    const { id, originalsFolder } = this.snapshot().activeGallery;
    if (id === undefined) return;
    const folder = await chooseFolder(originalsFolder);
    if (folder === null || this.snapshot().activeGallery.id !== id) return;
    this.dispatch({ type: 'originalsFolderChosen', folder });
    rememberOriginalsFolder(id, folder);
  };

  readonly chooseExportFolder = async () => {
    const { lastFolders } = this.links;
    const folder = await chooseFolder(lastFolders.snapshot().selectionOutput);
    if (folder === null) return;
    this.dispatch({ type: 'exportFolderChosen', folder });
    lastFolders.remember('selectionOutput', folder);
  };

  readonly setIncludeAnnotations = (include: boolean) =>
    this.dispatch({ type: 'includeAnnotationsChanged', include });

  readonly openShareLink = (link: string) => void openUrl(link).catch(() => {});
}
