import { commands } from '../shell/contract';
import type { Failure } from '../shell/errors';
import { StateStore } from '../state/store';
import { withId } from './idSet';
import type { GallerySummary } from './types';

export interface UnlockState {
  unlockAwaiting: GallerySummary | undefined;
  unlocking: ReadonlySet<string>;
  unlockFailure: Failure | undefined;
}

/** The unlock of a locked gallery: its confirmation, the request, then the list reloaded. */
export class UnlockStore extends StateStore<UnlockState> {
  constructor(private readonly links: { currentKey(): string; loadGalleries(): Promise<void> }) {
    super({ unlockAwaiting: undefined, unlocking: new Set(), unlockFailure: undefined });
  }

  readonly askUnlock = (gallery: GallerySummary) => this.patch({ unlockAwaiting: gallery });
  readonly cancelUnlock = () => this.patch({ unlockAwaiting: undefined });

  readonly confirmUnlock = async () => {
    const gallery = this.snapshot().unlockAwaiting;
    if (!gallery) return;
    this.patch({
      unlockAwaiting: undefined,
      unlocking: withId(this.snapshot().unlocking, gallery.id, true),
      unlockFailure: undefined,
    });
    try {
      await commands.unlockGallery({ galleryId: gallery.id, apiKey: this.links.currentKey() });
      await this.links.loadGalleries();
    } catch (error) {
      this.patch({ unlockFailure: { error } });
    } finally {
      this.patch({ unlocking: withId(this.snapshot().unlocking, gallery.id, false) });
    }
  };
}
