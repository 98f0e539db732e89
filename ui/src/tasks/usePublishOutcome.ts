import { useState } from 'react';
import type { InterruptedPublish } from './progressRouter';

export interface PublishedGallery {
  galleryId: string;
  url: string;
}

/** What the publish records leave behind: the published gallery and the interrupted warning. */
export function usePublishOutcome() {
  const [publishedGallery, setPublishedGallery] = useState<PublishedGallery | null>(null);
  const [interruptedPublish, setInterruptedPublish] = useState<InterruptedPublish | null>(null);
  return { publishedGallery, setPublishedGallery, interruptedPublish, setInterruptedPublish };
}
