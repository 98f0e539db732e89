import { useSelectionLog, useTaskRunner } from './useTaskRunner';

/** The page's three runners and the Selections card's log, living as long as `App`. */
export function useRunners() {
  return {
    publishRunner: useTaskRunner(),
    exportRunner: useTaskRunner(),
    annotationRunner: useTaskRunner(),
    selectionLog: useSelectionLog(),
  };
}
