import { useStore } from '../state/store';
import type { RunnerState } from '../tasks/taskRunner';
import type { ManageStores } from './manageStores';
import {
  activeSummaryOf,
  downloadButton,
  exportButton,
  hasSelectedAnnotation,
} from './selectionRules';
import type { GallerySummary } from './types';

interface SelectionsCardView {
  galleryList: readonly GallerySummary[] | undefined;
  exportRunner: RunnerState;
  annotationRunner: RunnerState;
}

/** The Selections card as the view draws it: its state, its button rules and its actions. */
export function useSelectionsCard(
  { card: store, runs, unlock }: ManageStores,
  view: SelectionsCardView,
) {
  const card = useStore(store);
  const unlockState = useStore(unlock);
  const activeSummary = activeSummaryOf(view.galleryList, card.activeGallery);
  const exportRule = exportButton({ card, runnerRunning: view.exportRunner.state === 'running' });
  const downloadRule = downloadButton({
    card,
    runnerRunning: view.annotationRunner.state === 'running',
  });

  return {
    card,
    activeSummary,
    hasAnnotatedPhotos: (activeSummary?.annotatedCount ?? 0) > 0,
    anySelectedAnnotation: hasSelectedAnnotation(card.selectedPhotos),
    exportRule,
    downloadRule,
    ...unlockState,
    askUnlock: unlock.askUnlock,
    cancelUnlock: unlock.cancelUnlock,
    confirmUnlock: unlock.confirmUnlock,
    openGallery: store.openGallery,
    chooseOriginalsFolder: store.chooseOriginalsFolder,
    chooseExportFolder: store.chooseExportFolder,
    setIncludeAnnotations: store.setIncludeAnnotations,
    openShareLink: store.openShareLink,
    exportSelected: runs.exportSelected,
    downloadAnnotations: runs.downloadAnnotations,
  };
}

export type SelectionsCardModel = ReturnType<typeof useSelectionsCard>;
