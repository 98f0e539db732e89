import type { Failure } from '../shell/errors';
import type { ActiveGallery, SelectedPhoto } from './types';

/**
 * Where the last command of one kind (export, annotation download) stands: none in flight, the
 * card's current run, or a run the card was reset away from while its command still writes.
 */
export type CommandRun = 'none' | 'current' | 'abandoned';

export interface SelectionsCardState {
  activeGallery: ActiveGallery;
  selectedPhotos: readonly SelectedPhoto[] | undefined;
  selectionsFailure: Failure | undefined;
  annotatedPhotos: readonly SelectedPhoto[] | undefined;
  annotatedFailure: Failure | undefined;
  exportFolder: string | undefined;
  includeAnnotations: boolean;
  exportBusy: boolean;
  annotationBusy: boolean;
  /** Bumped by every reset: a flow that started before it stops at its next step. */
  generation: number;
  exportCommand: CommandRun;
  annotationCommand: CommandRun;
}

export const initialSelectionsCard: SelectionsCardState = {
  activeGallery: {},
  selectedPhotos: undefined,
  selectionsFailure: undefined,
  annotatedPhotos: undefined,
  annotatedFailure: undefined,
  exportFolder: undefined,
  includeAnnotations: true,
  exportBusy: false,
  annotationBusy: false,
  generation: 0,
  exportCommand: 'none',
  annotationCommand: 'none',
};

export type RunKind = 'export' | 'annotation';

export type CardAction =
  | { type: 'reset' }
  | { type: 'activate'; gallery: ActiveGallery }
  | { type: 'originalsFolderChosen'; folder: string }
  | { type: 'selectionsAsked' }
  | { type: 'selectionsAnswered'; photos: readonly SelectedPhoto[] }
  | { type: 'selectionsFailed'; error: unknown }
  | { type: 'annotatedAsked' }
  | { type: 'annotatedAnswered'; photos: readonly SelectedPhoto[] }
  | { type: 'annotatedFailed'; error: unknown }
  | { type: 'exportFolderChosen'; folder: string }
  | { type: 'includeAnnotationsChanged'; include: boolean }
  | { type: 'busy'; kind: RunKind; busy: boolean }
  | { type: 'commandCalled'; kind: RunKind }
  | { type: 'commandAnswered'; kind: RunKind };

export const busyField = { export: 'exportBusy', annotation: 'annotationBusy' } as const;
export const commandField = { export: 'exportCommand', annotation: 'annotationCommand' } as const;

/** The abandoned mark of a run whose command still writes: the reset leaves it in flight. */
function abandon(run: CommandRun): CommandRun {
  return run === 'current' ? 'abandoned' : run;
}

export function reduceSelectionsCard(
  card: SelectionsCardState,
  action: CardAction,
): SelectionsCardState {
  switch (action.type) {
    case 'reset':
      // The card's own share of the reset: the two lists and their errors, the export folder,
      // the include-annotations choice and the two busy flags. The runners, the log and the
      // conflict prompt are reset beside it (see resetSelectionsCard).
      return {
        ...initialSelectionsCard,
        activeGallery: card.activeGallery,
        generation: card.generation + 1,
        exportCommand: abandon(card.exportCommand),
        annotationCommand: abandon(card.annotationCommand),
      };
    case 'activate':
      return { ...card, activeGallery: action.gallery };
    case 'originalsFolderChosen':
      return { ...card, activeGallery: { ...card.activeGallery, originalsFolder: action.folder } };
    case 'selectionsAsked':
      return { ...card, selectionsFailure: undefined };
    case 'selectionsAnswered':
      return { ...card, selectedPhotos: action.photos };
    case 'selectionsFailed':
      return { ...card, selectionsFailure: { error: action.error } };
    case 'annotatedAsked':
      return { ...card, annotatedFailure: undefined };
    case 'annotatedAnswered':
      return { ...card, annotatedPhotos: action.photos };
    case 'annotatedFailed':
      return { ...card, annotatedFailure: { error: action.error } };
    case 'exportFolderChosen':
      return { ...card, exportFolder: action.folder };
    case 'includeAnnotationsChanged':
      return { ...card, includeAnnotations: action.include };
    case 'busy':
      return { ...card, [busyField[action.kind]]: action.busy };
    case 'commandCalled':
      return { ...card, [commandField[action.kind]]: 'current' };
    case 'commandAnswered':
      return { ...card, [commandField[action.kind]]: 'none' };
  }
}

/** What a reset of the card touches beside the card's own state. */
export interface ResetTargets {
  dispatch(action: CardAction): void;
  exportRunner: { reset(): void };
  annotationRunner: { reset(): void };
  selectionLog: { clear(): void };
  conflicts: { cancelAll(): void };
}

/**
 * Clears the card's working state: its lists and their errors, the export folder, the
 * include-annotations choice, both runners, both busy flags, the log, and a conflict request
 * still waiting for the user (which ends as cancelled). The active gallery, the stored
 * settings, the unlock state and the gallery list stay.
 */
export function resetSelectionsCard(targets: ResetTargets): void {
  targets.dispatch({ type: 'reset' });
  targets.exportRunner.reset();
  targets.annotationRunner.reset();
  targets.selectionLog.clear();
  targets.conflicts.cancelAll();
}
