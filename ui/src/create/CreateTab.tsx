import { GalleryOptionsCard } from './GalleryOptionsCard';
import { InformationCard } from './InformationCard';
import { OutputSizeCard } from './OutputSizeCard';
import { PhotosCard } from './PhotosCard';
import { PublishCard } from './PublishCard';
import { WatermarkCard } from './WatermarkCard';
import type { CreateTabCards } from './useCreateTab';

/** The six cards of the Create tab, in their order. */
export function CreateTab({ cards }: { cards: CreateTabCards }) {
  return (
    <>
      <PhotosCard {...cards.photos} />
      <WatermarkCard {...cards.watermark} />
      <OutputSizeCard {...cards.outputSize} />
      <InformationCard {...cards.information} />
      <GalleryOptionsCard {...cards.options} />
      <PublishCard {...cards.publish} />
    </>
  );
}
