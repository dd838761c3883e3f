Read the manual,MANUAL.DOC,2
List the files,FILES.LST,3
Today,date "+%A %d %B %Y"; sleep 2,1
Browse folder,ls -l; printf '\nPress RETURN to go back. '; read reply,4
Order form,ORDER.FRM,5
