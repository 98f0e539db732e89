import { GalleryListCard } from './GalleryListCard';
import { SelectionsCard } from './SelectionsCard';
import type { Manage } from './useManage';

/** The Manage tab's two cards: the gallery list, then the Selections card. */
export function ManageTab({ manage }: { manage: Manage }) {
  return (
    <>
      <GalleryListCard
        list={manage.list}
        apiKey={manage.apiKey}
        activeGallery={manage.selections.card.activeGallery}
        onOpen={manage.selections.openGallery}
      />
      <SelectionsCard
        model={manage.selections}
        exportRunner={manage.exportRunner}
        annotationRunner={manage.annotationRunner}
        selectionLog={manage.selectionLog}
        additionalExtensions={manage.additionalExtensions.text}
        onAdditionalExtensions={manage.additionalExtensions.change}
      />
    </>
  );
}
