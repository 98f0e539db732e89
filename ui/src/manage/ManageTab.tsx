import type { RunnerState } from '../tasks/taskRunner';
import type { SelectionLog } from '../tasks/useTaskRunner';
import { GalleryListCard } from './GalleryListCard';
import { SelectionsCard } from './SelectionsCard';
import type { Manage } from './useManage';

interface ManageTabProps {
  manage: Manage;
  apiKey: string;
  exportRunner: RunnerState;
  annotationRunner: RunnerState;
  selectionLog: SelectionLog;
  additionalExtensions: { text: string; change(text: string): void };
}

/** The Manage tab's two cards: the gallery list, then the Selections card. */
export function ManageTab({ manage, apiKey, exportRunner, annotationRunner, selectionLog, additionalExtensions }: ManageTabProps) {
  return (
    <>
      <GalleryListCard
        list={manage.list}
        apiKey={apiKey}
        activeGallery={manage.selections.card.activeGallery}
        onOpen={manage.selections.openGallery}
      />
      <SelectionsCard
        model={manage.selections}
        exportRunner={exportRunner}
        annotationRunner={annotationRunner}
        selectionLog={selectionLog}
        additionalExtensions={additionalExtensions.text}
        onAdditionalExtensions={additionalExtensions.change}
      />
    </>
  );
}
