import { useStore } from '../state/store';
import type { RunnerState } from '../tasks/taskRunner';
import type { SelectionLog } from '../tasks/useTaskRunner';
import type { ManageStores } from './manageStores';
import { useGalleryList } from './useGalleryList';
import { useSelectionsCard } from './useSelectionsCard';

interface ManageView {
  /** The key as the page holds it. */
  apiKey: string;
  exportRunner: RunnerState;
  annotationRunner: RunnerState;
  selectionLog: SelectionLog;
  additionalExtensions: { text: string; change(text: string): void };
}

/**
 * The Manage tab as its cards and dialogs draw it, everything they show in one model: the
 * gallery list, the card with its runners, log and extensions text, the prompt.
 */
export function useManage(stores: ManageStores, view: ManageView) {
  const list = useGalleryList(stores.list, view.apiKey);
  const selections = useSelectionsCard(stores, { ...view, galleryList: list.galleryList });
  const prompt = useStore(stores.conflicts);
  return { ...view, list, selections, prompt, answerConflict: stores.conflicts.answer };
}

export type Manage = ReturnType<typeof useManage>;
