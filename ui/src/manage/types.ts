// A gallery of the account as `list_galleries` answers it, and a photo of a gallery, handed back
// unchanged to the pre-checks, the export and the download.
export type { AnnotationInfo, GallerySummary, SelectedPhoto } from '../shell/contract';

/** The gallery the Selections card works on; each part may be absent. */
export interface ActiveGallery {
  id?: string;
  name?: string;
  shareLink?: string;
  originalsFolder?: string;
  /** The key of the row it was opened from (see rowKey); none when a publish handed it over. */
  row?: string;
}
