import { useStore } from '../state/store';
import type { RunnerState } from '../tasks/taskRunner';
import type { ManageStores } from './manageStores';
import { useGalleryList } from './useGalleryList';
import { useSelectionsCard } from './useSelectionsCard';

interface ManageView {
  /** The key as the page holds it. */
  apiKey: string;
  exportRunner: RunnerState;
  annotationRunner: RunnerState;
}

/** The Manage tab as its cards and dialogs draw it: the gallery list, the card, the prompt. */
export function useManage(stores: ManageStores, view: ManageView) {
  const list = useGalleryList(stores.list, view.apiKey);
  const selections = useSelectionsCard(stores, { ...view, galleryList: list.galleryList });
  const prompt = useStore(stores.conflicts);
  return { list, selections, prompt, answerConflict: stores.conflicts.answer.bind(stores.conflicts) };
}

export type Manage = ReturnType<typeof useManage>;
