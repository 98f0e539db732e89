/** The interrupted-publish warning: what the `interrupted` record said of the partial gallery. */
export interface InterruptedPublish {
  galleryId: string;
  name: string;
  uploaded: number;
  total: number;
  url: string;
}

/** The gallery the last publish made, from its `finished` record. */
export interface PublishedGallery {
  galleryId: string;
  url: string;
}
