import { StateStore } from '../state/store';
import { initialGalleryForm, type GalleryForm } from './galleryForm';

export interface CreateTabState {
  sourceFolder: string | null;
  form: GalleryForm;
}

/** The Create tab's own choices: the source folder and the gallery form. */
export class CreateTabStore extends StateStore<CreateTabState> {
  /**
   * The folder of the running publish: its warning and its hand-over keep it, whatever folder
   * is chosen meanwhile.
   */
  runFolder: string | null = null;

  constructor() {
    super({ sourceFolder: null, form: initialGalleryForm });
  }

  readonly chooseSource = (sourceFolder: string) => this.patch({ sourceFolder });
  readonly changeForm = (change: Partial<GalleryForm>) => this.patch({ form: { ...this.snapshot().form, ...change } });
}
