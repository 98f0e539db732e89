import { useStore } from '../state/store';
import type { RunnerState } from '../tasks/taskRunner';
import type { ManageStores } from './manageStores';
import { activeSummaryOf, downloadButton, exportButton, hasSelectedAnnotation } from './selectionRules';
import type { GallerySummary } from './types';

interface SelectionsCardView {
  galleryList: readonly GallerySummary[] | undefined;
  exportRunner: RunnerState;
  annotationRunner: RunnerState;
}

/** The Selections card as the view draws it: its state, its button rules and its actions. */
export function useSelectionsCard({ card: store, runs, unlock }: ManageStores, view: SelectionsCardView) {
  const card = useStore(store);
  const unlockState = useStore(unlock);
  const activeSummary = activeSummaryOf(view.galleryList, card.activeGallery);
  const exportRule = exportButton({
    originalsFolder: card.activeGallery.originalsFolder,
    exportFolder: card.exportFolder,
    selectedPhotos: card.selectedPhotos,
    runnerRunning: view.exportRunner.state === 'running',
    busy: card.exportBusy,
    commandInFlight: card.exportCommand !== 'none',
  });
  const downloadRule = downloadButton({
    galleryActive: card.activeGallery.id !== undefined,
    originalsFolder: card.activeGallery.originalsFolder,
    annotatedPhotos: card.annotatedPhotos,
    annotatedPhotosFailed: card.annotatedFailure !== undefined,
    runnerRunning: view.annotationRunner.state === 'running',
    busy: card.annotationBusy,
    commandInFlight: card.annotationCommand !== 'none',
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
