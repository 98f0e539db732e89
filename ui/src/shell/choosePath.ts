import { openDialog, type OpenDialogOptions } from './index';

/** The path chosen in the open dialog; a cancelled or failed dialog gives null. */
export async function choosePath(options: OpenDialogOptions): Promise<string | null> {
  try {
    const chosen = await openDialog(options);
    return typeof chosen === 'string' ? chosen : null;
  } catch {
    return null;
  }
}

/** A folder chosen in the open dialog, which opens at `defaultPath` when one is given. */
export function chooseFolder(defaultPath: string | null | undefined): Promise<string | null> {
  return choosePath({
    directory: true,
    multiple: false,
    ...(typeof defaultPath === 'string' && { defaultPath }),
  });
}
