import type { WatermarkPreset } from './watermarkPreset';

export interface PublishReadiness {
  sourceFolder: string | null;
  /** True while the listing of the current folder and formats has not answered. */
  listingPending: boolean;
  photoCount: number;
  preset: WatermarkPreset | null;
  galleryName: string;
  apiKey: string;
  publishRunning: boolean;
}

/**
 * Whether Publish may start. A listing still in flight holds it back: the photo list on view
 * then belongs to the folder or formats chosen before.
 */
export function canPublish(readiness: PublishReadiness): boolean {
  return (
    readiness.sourceFolder !== null &&
    !readiness.listingPending &&
    readiness.photoCount > 0 &&
    readiness.preset !== null &&
    readiness.galleryName.trim() !== '' &&
    readiness.apiKey.trim() !== '' &&
    !readiness.publishRunning
  );
}
