import {
  busyField,
  commandField,
  type RunKind,
  type SelectionsCardState,
} from './selectionsCardState';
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

/**
 * What the Export and Download buttons are judged from, the card's flows and its view alike:
 * the card as it stands, and whether the button's runner is running at this moment.
 */
export interface RunButtonInputs {
  card: SelectionsCardState;
  runnerRunning: boolean;
}

// A run's pre-check or prompt, or a command still writing after a reset cleared the runner and
// the busy flag, holds its button back as much as a running runner.
function working({ card, runnerRunning }: RunButtonInputs, kind: RunKind): boolean {
  return runnerRunning || card[busyField[kind]] || card[commandField[kind]] !== 'none';
}

export function exportButton(inputs: RunButtonInputs): { enabled: boolean; working: boolean } {
  const { card } = inputs;
  const busy = working(inputs, 'export');
  const enabled =
    card.activeGallery.originalsFolder !== undefined &&
    card.exportFolder !== undefined &&
    (card.selectedPhotos?.length ?? 0) > 0 &&
    !busy;
  return { enabled, working: busy };
}

export type DownloadLabel = 'downloading' | 'checking' | 'download';

export function downloadButton(inputs: RunButtonInputs): {
  enabled: boolean;
  label: DownloadLabel;
} {
  const { card } = inputs;
  const busy = working(inputs, 'annotation');
  const label: DownloadLabel = busy
    ? 'downloading'
    : card.annotatedPhotos === undefined && card.annotatedFailure === undefined
      ? 'checking'
      : 'download';
  const enabled =
    card.activeGallery.originalsFolder !== undefined &&
    card.activeGallery.id !== undefined &&
    (card.annotatedPhotos?.length ?? 0) > 0 &&
    !busy;
  return { enabled, label };
}
