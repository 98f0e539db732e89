import type { ImageEntry } from '../shell/contract';
import type { Failure } from '../shell/errors';
import { StateStore } from '../state/store';
import { initialGalleryForm, type GalleryForm } from './galleryForm';

export interface CreateTabState {
  sourceFolder: string | null;
  form: GalleryForm;
  /** The answer of the latest applied listing. */
  photos: readonly ImageEntry[];
  /** The failure of the latest applied listing; null when it answered. */
  listingFailure: Failure | null;
  /** True from the start of a listing until its outcome is applied. */
  listingPending: boolean;
  /**
   * The folder of the running publish: its warning and its hand-over keep it, whatever folder
   * is chosen meanwhile.
   */
  runFolder: string | null;
  /** The "Copied!" mark of the share link's Copy button. */
  copied: boolean;
}

/** The Create tab's own state: the source folder and its listing, the gallery form, the run. */
export class CreateTabStore extends StateStore<CreateTabState> {
  constructor() {
    super({
      sourceFolder: null,
      form: initialGalleryForm,
      photos: [],
      listingFailure: null,
      listingPending: false,
      runFolder: null,
      copied: false,
    });
  }

  readonly update = (change: Partial<CreateTabState>) => this.patch(change);
  readonly changeForm = (change: Partial<GalleryForm>) =>
    this.patch({ form: { ...this.snapshot().form, ...change } });
}
