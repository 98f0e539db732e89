import type { ActiveGallery, GallerySummary, SelectedPhoto } from './types';

/** The summary in the list of the gallery the card works on, or none. */
export function activeSummaryOf(
  galleries: readonly GallerySummary[] | undefined,
  active: ActiveGallery,
): GallerySummary | undefined {
  if (!galleries || active.id === undefined) return undefined;
  return galleries.find((gallery) => gallery.id === active.id);
}

/** Whether any selected photo carries a comment, a voice note or a drawing. */
export function hasSelectedAnnotation(photos: readonly SelectedPhoto[] | undefined): boolean {
  return (photos ?? []).some(
    ({ annotation }) =>
      (typeof annotation.text === 'string' && annotation.text !== '') ||
      annotation.hasAudio === true ||
      annotation.hasDrawing === true,
  );
}

/**
 * The page's own guard against exporting into the originals folder: the two folders as typed
 * texts, compared exactly. The native side compares their canonical paths as well.
 */
export function isSameFolderAsText(exportFolder: string, originalsFolder: string): boolean {
  return exportFolder === originalsFolder;
}

/** The one error the page makes itself. */
export const sameFolderError = { code: 'exportOutputSameAsSource' } as const;

export interface ExportButtonInputs {
  originalsFolder: string | undefined;
  exportFolder: string | undefined;
  selectedPhotos: readonly SelectedPhoto[] | undefined;
  runnerRunning: boolean;
  busy: boolean;
  /** An export command still writing, even when a reset has since cleared the runner and flag. */
  commandInFlight: boolean;
}

export function exportButton(inputs: ExportButtonInputs): { enabled: boolean; working: boolean } {
  const working = inputs.runnerRunning || inputs.busy || inputs.commandInFlight;
  const enabled =
    inputs.originalsFolder !== undefined &&
    inputs.exportFolder !== undefined &&
    (inputs.selectedPhotos?.length ?? 0) > 0 &&
    !working;
  return { enabled, working };
}

export type DownloadLabel = 'downloading' | 'checking' | 'download';

export interface DownloadButtonInputs {
  galleryActive: boolean;
  originalsFolder: string | undefined;
  annotatedPhotos: readonly SelectedPhoto[] | undefined;
  annotatedPhotosFailed: boolean;
  runnerRunning: boolean;
  busy: boolean;
  commandInFlight: boolean;
}

export function downloadButton(inputs: DownloadButtonInputs): { enabled: boolean; label: DownloadLabel } {
  const working = inputs.runnerRunning || inputs.busy || inputs.commandInFlight;
  const label: DownloadLabel = working
    ? 'downloading'
    : inputs.annotatedPhotos === undefined && !inputs.annotatedPhotosFailed
      ? 'checking'
      : 'download';
  const enabled =
    inputs.originalsFolder !== undefined &&
    inputs.galleryActive &&
    (inputs.annotatedPhotos?.length ?? 0) > 0 &&
    !working;
  return { enabled, label };
}
