import type { CreateTabState } from './createTabStore';
import {
  buildWatermarkPreset,
  type WatermarkPreset,
  type WatermarkSettings,
} from './watermarkPreset';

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

/** The rule's input as the tab, the settings and the key stand, for the view and the press alike. */
export function publishReadiness(
  tab: CreateTabState,
  settings: WatermarkSettings,
  apiKey: string,
  publishRunning: boolean,
): PublishReadiness {
  return {
    sourceFolder: tab.sourceFolder,
    listingPending: tab.listingPending,
    photoCount: tab.photos.length,
    preset: buildWatermarkPreset(settings),
    galleryName: tab.form.name,
    apiKey,
    publishRunning,
  };
}
