import type { GallerySummary, SelectedPhoto } from '../../../ui/src/manage/types';

/** A gallery as the service lists it; only what a case changes needs giving. */
export function gallery(id: string, fields: Partial<GallerySummary> = {}): GallerySummary {
  return {
    id,
    name: `Gallery ${id}`,
    accessToken: `token-${id}`,
    createdAt: '2026-12-01T10:00:00Z',
    photoCount: 40,
    selectedCount: 0,
    annotatedCount: 0,
    clientReference: null,
    targetSelectionCount: null,
    lockedAt: null,
    style: 'aurore',
    ...fields,
  };
}

export function photo(
  fileName: string,
  annotation: Partial<SelectedPhoto['annotation']> = {},
): SelectedPhoto {
  return {
    id: `id-${fileName}`,
    fileName,
    annotation: {
      text: null,
      hasAudio: false,
      audioExtension: null,
      hasDrawing: false,
      ...annotation,
    },
  };
}
