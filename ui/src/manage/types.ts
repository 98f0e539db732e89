/** One gallery of the account as `list_galleries` answers it. */
export interface GallerySummary {
  id: string;
  name: string;
  accessToken: string;
  createdAt: string;
  photoCount: number;
  selectedCount: number;
  annotatedCount: number;
  clientReference: string | null;
  targetSelectionCount: number | null;
  lockedAt: string | null;
  style: string;
}

/** What the client left on a photo. */
export interface AnnotationInfo {
  text?: string | null;
  hasAudio: boolean;
  audioExtension?: string | null;
  hasDrawing: boolean;
}

/** A photo of a gallery, handed back unchanged to the pre-checks, the export and the download. */
export interface SelectedPhoto {
  id: string;
  fileName: string;
  annotation: AnnotationInfo;
}

/** The gallery the Selections card works on; each part may be absent. */
export interface ActiveGallery {
  id?: string;
  name?: string;
  shareLink?: string;
  originalsFolder?: string;
}
