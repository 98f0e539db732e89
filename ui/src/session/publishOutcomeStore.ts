import { StateStore } from '../state/store';
import type { InterruptedPublish } from '../tasks/progressRouter';

export interface PublishedGallery {
  galleryId: string;
  url: string;
}

export interface PublishOutcome {
  publishedGallery: PublishedGallery | null;
  interruptedPublish: InterruptedPublish | null;
}

/** What the publish records leave behind: the published gallery and the interrupted warning. */
export class PublishOutcomeStore extends StateStore<PublishOutcome> {
  constructor() {
    super({ publishedGallery: null, interruptedPublish: null });
  }

  readonly setPublishedGallery = (publishedGallery: PublishedGallery | null) =>
    this.patch({ publishedGallery });
  readonly setInterruptedPublish = (interruptedPublish: InterruptedPublish | null) =>
    this.patch({ interruptedPublish });

  /** A gallery deleted in the Manage tab takes the warning that names it along. */
  readonly forgetInterrupted = (galleryId: string) => {
    if (this.snapshot().interruptedPublish?.galleryId === galleryId)
      this.setInterruptedPublish(null);
  };
}
